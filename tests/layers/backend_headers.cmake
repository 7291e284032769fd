# Fails when a file of the game or of the engine outside its platform layer
# includes a backend's header (SDL, emscripten) or a backend's own code:
# those are reached only through the engine (engine/platform and app/ hold
# the faces). Run as: cmake -DTOP=<source folder> -P backend_headers.cmake
set(layers engine game boot input data screens popups sound ads anim sdk runner)
set(found "")
foreach(layer ${layers})
  file(GLOB_RECURSE files ${TOP}/${layer}/*.h ${TOP}/${layer}/*.cpp)
  foreach(file ${files})
    file(RELATIVE_PATH rel ${TOP} ${file})
    if(rel MATCHES "^engine/platform/")
      continue()
    endif()
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "[<\"](SDL2?/|SDL[_.]|emscripten[/.]|GLES2/|EGL/)" OR
         line MATCHES "\"engine/platform/(sdl|web)/")
        string(STRIP "${line}" line)
        list(APPEND found "${rel}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "backend headers outside the platform layer:\n  ${text}")
endif()
message(STATUS "no backend header outside engine/platform and app/")
