// The page's record control, shown only with ?record in the address: the
// game records the session as a replay from its start (sundae --record); the
// "Stop recording" button has it write the replay and downloads the file
// (sundae-replay.sim), which `sundae-sim --verify` checks. The text also stays
// in window.sundaeReplay, and window.sundaeRecordStop() is the button's action.
'use strict';
(function () {
  if (!new URLSearchParams(location.search).has('record')) return;
  var file = '/tmp/sundae-replay.sim';
  // ?record arrives as "--record ''": the replay goes to a file of the page's own.
  var i = Module.arguments.indexOf('--record');
  if (i >= 0) Module.arguments[i + 1] = file;

  var button = document.createElement('button');
  button.textContent = '\u25A0 Stop recording';
  button.style.cssText = 'position:fixed;top:8px;right:8px;z-index:10;padding:6px 10px;' +
    'font:14px sans-serif;border:0;border-radius:6px;background:#d33;color:#fff;opacity:0.85';
  document.body.appendChild(button);

  Module.sundaeRecord = {
    stopAsked: false,
    // Called by the game once the replay is written (or with why it was not).
    stopped: function (where) {
      this.stopAsked = false;
      button.remove();
      if (where !== file) {
        window.sundaeReplayError = where;
        console.warn('sundae: ' + where);
        return;
      }
      var text = Module.FS.readFile(file, { encoding: 'utf8' });
      window.sundaeReplay = text;
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
      link.download = 'sundae-replay.sim';
      document.body.appendChild(link);
      link.click();
      link.remove();
    },
  };
  window.sundaeRecordStop = function () { Module.sundaeRecord.stopAsked = true; };
  button.addEventListener('click', window.sundaeRecordStop);
})();
