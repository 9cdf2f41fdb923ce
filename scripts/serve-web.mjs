// Serves the browser build (build/web/) over HTTP, compressed as a web server would when the browser accepts it.
//   node scripts/serve-web.mjs [--root DIR] [--host ADDRESS] [--port N] [--deployment FILE]
// Binds 127.0.0.1 unless --host names another address (0.0.0.0 for a phone on the same network); port 8080 by
// default, 0 for any free one. Prints "serving http://HOST:PORT/" once it listens. --deployment serves FILE as the
// page's "deployment.json" (the deployment's settings, such as an analytics endpoint), read at each request.
import { createReadStream, promises as fs } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const options = { root: path.join(here, '..', 'build', 'web'), host: '127.0.0.1', port: 8080, deployment: '' };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  const name = argv[i].replace(/^--/, '');
  if (!(name in options) || i + 1 >= argv.length) {
    console.error(`serve-web: unknown option or missing value: ${argv[i]}`);
    console.error('usage: node scripts/serve-web.mjs [--root DIR] [--host ADDRESS] [--port N] [--deployment FILE]');
    process.exit(2);
  }
  options[name] = name === 'port' ? Number(argv[i + 1]) : argv[i + 1];
}
if (!Number.isInteger(options.port) || options.port < 0 || options.port > 65535) {
  console.error('serve-web: --port expects a whole number from 0 to 65535');
  process.exit(2);
}
const root = path.resolve(options.root);

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.mp4': 'video/mp4',
};

const server = http.createServer(async (request, response) => {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  let name;
  try {
    name = decodeURIComponent(new URL(request.url, 'http://page/').pathname);
  } catch {
    response.writeHead(400).end();
    return;
  }
  if (name.endsWith('/')) name += 'index.html';
  const named = options.deployment && name === '/deployment.json';
  const file = named ? path.resolve(options.deployment) : path.resolve(root, '.' + name);
  // Only files inside the root, whatever the address says.
  if (!named && file !== root && !file.startsWith(root + path.sep)) {
    response.writeHead(404).end();
    return;
  }
  let stat;
  try {
    stat = await fs.stat(file);
  } catch {
    stat = null;
  }
  if (!stat || !stat.isFile()) {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    return;
  }
  const headers = {
    'Content-Type': types[path.extname(file)] || 'application/octet-stream',
    // A rebuilt page is picked up at the next load.
    'Cache-Control': 'no-cache',
    'Vary': 'Accept-Encoding',
  };
  const gzip = /\bgzip\b/.test(request.headers['accept-encoding'] || '') && !file.endsWith('.png');
  if (gzip) headers['Content-Encoding'] = 'gzip';
  else headers['Content-Length'] = stat.size;
  response.writeHead(200, headers);
  if (request.method === 'HEAD') {
    response.end();
    return;
  }
  const stream = createReadStream(file);
  stream.on('error', () => response.destroy());
  if (gzip) stream.pipe(zlib.createGzip({ level: 6 })).pipe(response);
  else stream.pipe(response);
});

server.on('error', (e) => {
  console.error(`serve-web: cannot listen on ${options.host}:${options.port}: ${e.message}`);
  process.exit(1);
});
server.listen(options.port, options.host, () => {
  const { address, port } = server.address();
  const shown = address.includes(':') ? `[${address}]` : address;
  console.log(`serving http://${shown}:${port}/ from ${root}`);
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => server.close(() => process.exit(0)));
