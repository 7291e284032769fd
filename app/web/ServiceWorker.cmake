# Writes the page's service worker (sw.js from its template) with the
# version of the page's files, a hash of their names and contents, and the
# list of them: a change of any file makes a new worker, which the browser
# installs as the new version.
#
#   cmake -DPAGE=DIR -DTEMPLATE=sw.js -DFILES="index.html;index.js;..." -P ServiceWorker.cmake

foreach(var PAGE TEMPLATE FILES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ServiceWorker.cmake needs -D${var}=...")
  endif()
endforeach()

set(digest "")
set(listed "")
list(SORT FILES)
foreach(f ${FILES})
  if(NOT EXISTS ${PAGE}/${f})
    message(FATAL_ERROR "the page has no ${f} for its service worker to keep")
  endif()
  file(SHA256 ${PAGE}/${f} h)
  string(APPEND digest "${f} ${h}\n")
  list(APPEND listed "'${f}'")
endforeach()
string(SHA256 version "${digest}")
string(SUBSTRING ${version} 0 16 PAGE_VERSION)
string(REPLACE ";" ", " PAGE_FILES "${listed}")
configure_file(${TEMPLATE} ${PAGE}/sw.js @ONLY)
