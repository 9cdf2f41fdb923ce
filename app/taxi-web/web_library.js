// The page's additions to emscripten's library.
mergeInto(LibraryManager.library, {
  // A file's own fsync has nothing to flush: the data folder reaches IndexedDB when the game copies it after every
  // save (FS.syncfs). Emscripten's Asyncify build would otherwise make each fsync wait for a copy of the whole
  // folder, from code (SQLite's commit) that cannot wait.
  fd_sync__deps: ['$SYSCALLS', '$FS'],
  fd_sync__sig: 'ii',
  fd_sync: function(fd) {
    try {
      SYSCALLS.getStreamFromFD(fd);  // a bad descriptor still fails as it would
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
    return 0;
  },

  // SDL 2's audio device calls, which the desktop's sound output makes, on Web Audio: the device's callback fills
  // each buffer a script processor asks for. Browsers start the sound only in a gesture: the first touch, click or
  // key resumes it.
  $TaxiAudio: {
    context: null,
    devices: [],
  },

  SDL_OpenAudioDevice__deps: ['$TaxiAudio', 'malloc', '$getWasmTableEntry'],
  SDL_OpenAudioDevice__sig: 'iiiiii',
  SDL_OpenAudioDevice: function(device, isCapture, desired, obtained, allowedChanges) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (isCapture || !Context) return 0;
    let context = TaxiAudio.context;
    if (!context) {
      try {
        context = TaxiAudio.context = new Context();
      } catch (e) {
        console.error('taxi-web: no sound: ' + e);
        return 0;
      }
      const resume = () => { if (context.state !== 'running') context.resume(); };
      for (const name of ['touchend', 'mousedown', 'keydown']) document.addEventListener(name, resume, {once: true});
    }
    const channels = HEAPU8[desired + 6];
    // The script processor's buffer: a power of two from 256 to 16384, near what was asked for.
    let frames = 256;
    while (frames < HEAPU16[(desired + 8) >> 1] && frames < 16384) frames *= 2;
    const callback = HEAP32[(desired + 16) >> 2];
    const userdata = HEAP32[(desired + 20) >> 2];
    const bytes = frames * channels * 4;
    HEAPU8.copyWithin(obtained, desired, desired + 24);
    // The browser's own rate, allowed or not: Web Audio resamples a buffer of another rate only when it is made.
    HEAP32[obtained >> 2] = (allowedChanges & 1) ? context.sampleRate : HEAP32[desired >> 2];
    HEAPU16[(obtained + 8) >> 1] = frames;
    HEAPU32[(obtained + 12) >> 2] = bytes;
    const node = context.createScriptProcessor(frames, 0, channels);
    const buffer = _malloc(bytes);
    // What the page (and its test) can see of the sound: buffers filled and the loudest sample so far.
    const entry = {node, buffer, paused: true, filled: 0, peak: 0};
    Module.taxiAudio = TaxiAudio;
    node.onaudioprocess = (e) => {
      const out = e.outputBuffer;
      if (entry.paused) {
        for (let c = 0; c < out.numberOfChannels; c++) out.getChannelData(c).fill(0);
        return;
      }
      {{{ makeDynCall('viii', 'callback') }}}(userdata, buffer, bytes);
      const samples = HEAPF32.subarray(buffer >> 2, (buffer >> 2) + frames * channels);
      for (let c = 0; c < channels; c++) {
        const data = out.getChannelData(c);
        for (let i = 0; i < frames; i++) {
          data[i] = samples[i * channels + c];
          if (Math.abs(data[i]) > entry.peak) entry.peak = Math.abs(data[i]);
        }
      }
      entry.filled++;
    };
    node.connect(context.destination);
    TaxiAudio.devices.push(entry);
    return TaxiAudio.devices.length;
  },

  SDL_PauseAudioDevice__deps: ['$TaxiAudio'],
  SDL_PauseAudioDevice__sig: 'vii',
  SDL_PauseAudioDevice: function(id, pause) {
    const entry = TaxiAudio.devices[id - 1];
    if (entry) entry.paused = pause !== 0;
  },

  SDL_CloseAudioDevice__deps: ['$TaxiAudio', 'free'],
  SDL_CloseAudioDevice__sig: 'vi',
  SDL_CloseAudioDevice: function(id) {
    const entry = TaxiAudio.devices[id - 1];
    if (!entry) return;
    entry.node.onaudioprocess = null;
    entry.node.disconnect();
    _free(entry.buffer);
    TaxiAudio.devices[id - 1] = null;
  },
});
