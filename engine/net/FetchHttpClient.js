// What the web build's HTTP client (FetchHttpClient.cpp) needs of a transfer
// beyond emscripten_fetch's own calls: stopping it, and the address it ended
// at after the browser's redirects.
mergeInto(LibraryManager.library, {
  sundae_fetch_abort__deps: ['$Fetch'],
  sundae_fetch_abort: function(id) {
    var xhr = Fetch.xhrs[id - 1];
    // Aborting fires no load, error or timeout handler, so emscripten_fetch
    // will not touch the transfer after it is closed.
    if (xhr) xhr.abort();
  },
  sundae_fetch_final_url_length__deps: ['$Fetch'],
  sundae_fetch_final_url_length: function(id) {
    var xhr = Fetch.xhrs[id - 1];
    return xhr ? lengthBytesUTF8(xhr.responseURL || '') : 0;
  },
  sundae_fetch_final_url__deps: ['$Fetch'],
  sundae_fetch_final_url: function(id, out, size) {
    var xhr = Fetch.xhrs[id - 1];
    stringToUTF8(xhr ? xhr.responseURL || '' : '', out, size);
  },
});
