# Which files a build compiles. Code that differs between the platforms sits
# in src/plataforma, each piece as a header shared by both and one file per
# platform beside it, named <name>_posix.cpp or <name>_windows.cpp (helpers of
# one platform's side only carry its suffix too). Every build (the program,
# the fuzz harnesses, the Windows build) picks its sources by this one rule.
#
#   varnok_fuentes(<variable> <glob pattern>...)
function(varnok_fuentes variable)
  set(fuentes)
  foreach(patron IN LISTS ARGN)
    file(GLOB encontradas CONFIGURE_DEPENDS ${patron})
    list(APPEND fuentes ${encontradas})
  endforeach()
  if(WIN32)
    list(FILTER fuentes EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER fuentes EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${variable} ${fuentes} PARENT_SCOPE)
endfunction()
