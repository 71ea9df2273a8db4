# Writes sw.js into DIR from sw.js.in: the cache name is a hash of the files
# the page starts from (FILES, relative to DIR), so each build gets its own.
#   cmake -DDIR=... -DTEMPLATE=.../sw.js.in "-DFILES=index.html;sundae.js;..." -P stamp-worker.cmake
set(hashes "")
set(quoted "")
foreach(file IN LISTS FILES)
  if(NOT EXISTS "${DIR}/${file}")
    message(FATAL_ERROR "the page's file ${DIR}/${file} is missing")
  endif()
  file(SHA256 "${DIR}/${file}" hash)
  string(APPEND hashes "${file} ${hash}\n")
  list(APPEND quoted "'${file}'")
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING "${build}" 0 16 SUNDAE_BUILD_HASH)
list(JOIN quoted ", " SUNDAE_BUILD_FILES)
configure_file("${TEMPLATE}" "${DIR}/sw.js" @ONLY)
