// The saved state in the browser: the data folder is IndexedDB's (IDBFS),
// read back before the game starts, and copied back after every flush of the
// preference store (WebMain.cpp calls save). One copy runs at a time; a flush
// during a copy asks for one more when it ends. `state` is 0 while reading,
// 1 ready, 2 unavailable (no IndexedDB, or it refused); `failures` counts
// copies that failed, which the game shows as progress that cannot be saved.
Module.sundaeStorage = {
  state: 0,
  failures: 0,
  saves: 0,
  busy: false,
  again: false,
  save: function () {
    var storage = this;
    if (storage.state !== 1) {
      storage.failures++;
      return;
    }
    if (storage.busy) {
      storage.again = true;
      return;
    }
    storage.busy = true;
    FS.syncfs(false, function (error) {
      storage.busy = false;
      if (error) {
        console.warn('sundae: the browser did not keep the saved state: ' + error);
        storage.failures++;
      } else {
        storage.saves++;
      }
      if (storage.again) {
        storage.again = false;
        storage.save();
      }
    });
  },
};
Module.sundaeStarted = Module.sundaeStarted || function () {};
Module.sundaeStopped = Module.sundaeStopped || function () {};
Module.sundaeFrameDone = Module.sundaeFrameDone || function () {};
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var storage = Module.sundaeStorage;
  // IDBFS aborts the whole program without IndexedDB (some private windows):
  // then the data folder stays in memory and every save counts as failed.
  if (typeof indexedDB === 'undefined' || !indexedDB) {
    console.warn('sundae: no browser storage; progress is kept until the page closes');
    storage.state = 2;
    return;
  }
  try {
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
  } catch (error) {
    console.warn('sundae: no browser storage: ' + error);
    storage.state = 2;
    return;
  }
  FS.syncfs(true, function (error) {
    if (error) console.warn('sundae: the saved state cannot be read: ' + error);
    storage.state = error ? 2 : 1;
  });
});
