// The web build's video elements (BrowserVideo.cpp): one muted element per
// opened clip, never added to the page, playing a blob of the clip's file.
// Its events move the clip from preparing to ready or failed; each frame the
// player has its current picture, when it is a new one, copied into a GL
// texture with texSubImage2D, straight from the element when no fitting is
// needed, else through a small 2D canvas of the output size that letterboxes it.
mergeInto(LibraryManager.library, {
  $SundaeVideo: {
    clips: {},
    next: 1,
    // MediaError codes, in words.
    reasons: ['', 'loading was stopped', 'a network error', 'the clip cannot be decoded',
              'not a clip this browser can play'],
  },

  sundae_video_open__deps: ['$SundaeVideo', '$FS'],
  sundae_video_open: function(pathPtr, loop) {
    var id = SundaeVideo.next++;
    var clip = {state: 0, error: '', element: null, url: null, canvas: null, drawn: false,
                drawnTime: -1, presented: 0, drawnPresented: 0, countsFrames: false};
    SundaeVideo.clips[id] = clip;
    var data;
    try {
      data = FS.readFile(UTF8ToString(pathPtr));
    } catch (e) {
      clip.state = 2;
      clip.error = 'cannot be read';
      return id;
    }
    clip.url = URL.createObjectURL(new Blob([data], {type: 'video/mp4'}));
    var element = document.createElement('video');
    element.muted = true;
    element.defaultMuted = true;
    element.playsInline = true;
    element.loop = !!loop;
    element.preload = 'auto';
    element.addEventListener('loadeddata', function() {
      if (clip.state === 0) clip.state = 1;
    });
    element.addEventListener('error', function() {
      var e = element.error;
      clip.state = 2;
      clip.error = e ? (SundaeVideo.reasons[e.code] || 'error ' + e.code) + (e.message ? ' (' + e.message + ')' : '')
                     : 'the clip cannot be played';
    });
    clip.element = element;
    // Where the browser says when a new picture is up, only those are copied;
    // elsewhere a picture counts as new when the playback time moved.
    if (element.requestVideoFrameCallback) {
      clip.countsFrames = true;
      var count = function() {
        clip.presented++;
        element.requestVideoFrameCallback(count);
      };
      element.requestVideoFrameCallback(count);
    }
    element.src = clip.url;
    element.load();
    return id;
  },

  sundae_video_state__deps: ['$SundaeVideo'],
  sundae_video_state: function(id) {
    var clip = SundaeVideo.clips[id];
    return clip ? clip.state : 2;
  },

  sundae_video_error_length__deps: ['$SundaeVideo'],
  sundae_video_error_length: function(id) {
    var clip = SundaeVideo.clips[id];
    return clip ? lengthBytesUTF8(clip.error) : 0;
  },

  sundae_video_error__deps: ['$SundaeVideo'],
  sundae_video_error: function(id, out, size) {
    var clip = SundaeVideo.clips[id];
    stringToUTF8(clip ? clip.error : '', out, size);
  },

  sundae_video_width__deps: ['$SundaeVideo'],
  sundae_video_width: function(id) {
    var clip = SundaeVideo.clips[id];
    return clip && clip.element ? clip.element.videoWidth : 0;
  },

  sundae_video_height__deps: ['$SundaeVideo'],
  sundae_video_height: function(id) {
    var clip = SundaeVideo.clips[id];
    return clip && clip.element ? clip.element.videoHeight : 0;
  },

  sundae_video_duration__deps: ['$SundaeVideo'],
  sundae_video_duration: function(id) {
    var clip = SundaeVideo.clips[id];
    var d = clip && clip.element ? clip.element.duration : 0;
    return isFinite(d) ? d : 0;
  },

  sundae_video_ended__deps: ['$SundaeVideo'],
  sundae_video_ended: function(id) {
    var clip = SundaeVideo.clips[id];
    return clip && clip.element && clip.element.ended ? 1 : 0;
  },

  sundae_video_play__deps: ['$SundaeVideo'],
  sundae_video_play: function(id, playing) {
    var clip = SundaeVideo.clips[id];
    if (!clip || !clip.element) return;
    if (!playing) {
      clip.element.pause();
      return;
    }
    // Muted clips may start without a tap; a refusal leaves the first picture up.
    var started = clip.element.play();
    if (started && started.catch) started.catch(function(e) { console.warn('video: ' + e); });
  },

  sundae_video_draw__deps: ['$SundaeVideo', '$GL'],
  sundae_video_draw: function(id, texture, outWidth, outHeight, x, y, width, height) {
    var clip = SundaeVideo.clips[id];
    var gl = GLctx;
    if (!clip || clip.state !== 1 || !gl || !GL.textures[texture]) return 0;
    var element = clip.element;
    // HAVE_CURRENT_DATA: there is a picture. The first one is always copied.
    if (element.readyState < 2) return 0;
    var fresh = clip.countsFrames ? clip.presented !== clip.drawnPresented
                                  : element.currentTime !== clip.drawnTime;
    if (clip.drawn && !fresh) return 0;
    var source = element;
    if (x !== 0 || y !== 0 || width !== outWidth || height !== outHeight ||
        width !== element.videoWidth || height !== element.videoHeight) {
      if (!clip.canvas) {
        clip.canvas = document.createElement('canvas');
        clip.context = clip.canvas.getContext('2d');
      }
      if (clip.canvas.width !== outWidth) clip.canvas.width = outWidth;
      if (clip.canvas.height !== outHeight) clip.canvas.height = outHeight;
      clip.context.fillStyle = '#000';
      clip.context.fillRect(0, 0, outWidth, outHeight);
      clip.context.drawImage(element, x, y, width, height);
      source = clip.canvas;
    }
    // The renderer's binding is put back: it may rely on it between draws.
    var bound = gl.getParameter(gl.TEXTURE_BINDING_2D);
    gl.bindTexture(gl.TEXTURE_2D, GL.textures[texture]);
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, gl.RGBA, gl.UNSIGNED_BYTE, source);
    gl.bindTexture(gl.TEXTURE_2D, bound);
    clip.drawn = true;
    clip.drawnTime = element.currentTime;
    clip.drawnPresented = clip.presented;
    return 1;
  },

  sundae_video_close__deps: ['$SundaeVideo'],
  sundae_video_close: function(id) {
    var clip = SundaeVideo.clips[id];
    if (!clip) return;
    delete SundaeVideo.clips[id];
    if (clip.element) {
      clip.element.pause();
      clip.element.removeAttribute('src');
      clip.element.load();  // lets go of the decoder at once
    }
    if (clip.url) URL.revokeObjectURL(clip.url);
  },
});
