// The page's overrides of emscripten's library.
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
});
