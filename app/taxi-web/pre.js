// Runs inside the program's module before it starts: the deployment's own settings file, when the page found one
// beside itself (index.html reads "deployment.json"), becomes the program's TAXI_DEPLOYMENT_FILE, as the
// environment names it on the desktop.
Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  if (typeof Module.taxiDeployment !== 'string') return;
  FS.writeFile('/deployment.json', Module.taxiDeployment);
  ENV.TAXI_DEPLOYMENT_FILE = '/deployment.json';
});
