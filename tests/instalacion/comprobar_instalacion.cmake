# Installs the build BUILD into DESTINO (emptied first) and checks what landed:
#   bin/varnok-launcher, an executable;
#   share/applications/varnok-launcher.desktop, valid for VALIDAR
#   (desktop-file-validate), starting that program and naming that icon;
#   share/icons/hicolor/NxN/apps/varnok-launcher.png for each conventional
#   size, a PNG image of that size.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${DESTINO})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${DESTINO}
  RESULT_VARIABLE codigo OUTPUT_VARIABLE salida ERROR_VARIABLE salida)
if(NOT codigo EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${salida}")
endif()

set(programa ${DESTINO}/bin/varnok-launcher)
if(NOT EXISTS ${programa} OR IS_DIRECTORY ${programa})
  message(FATAL_ERROR "no program at ${programa}")
endif()
execute_process(COMMAND test -x ${programa} RESULT_VARIABLE codigo)
if(NOT codigo EQUAL 0)
  message(FATAL_ERROR "${programa} is not executable")
endif()

set(entrada ${DESTINO}/share/applications/varnok-launcher.desktop)
if(NOT EXISTS ${entrada})
  message(FATAL_ERROR "no desktop entry at ${entrada}")
endif()
execute_process(COMMAND ${VALIDAR} ${entrada} RESULT_VARIABLE codigo OUTPUT_VARIABLE salida ERROR_VARIABLE salida)
if(NOT codigo EQUAL 0 OR NOT salida STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate ${entrada}:\n${salida}")
endif()
file(STRINGS ${entrada} lineas)
foreach(clave Exec=varnok-launcher Icon=varnok-launcher Type=Application)
  if(NOT clave IN_LIST lineas)
    message(FATAL_ERROR "the desktop entry has no line ${clave}")
  endif()
endforeach()

foreach(lado 16 32 48 64 128 256)
  set(icono ${DESTINO}/share/icons/hicolor/${lado}x${lado}/apps/varnok-launcher.png)
  if(NOT EXISTS ${icono})
    message(FATAL_ERROR "no ${lado}x${lado} icon at ${icono}")
  endif()
  # PNG signature, IHDR length and type, then width and height.
  file(READ ${icono} cabecera HEX LIMIT 24)
  math(EXPR esperado "${lado}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${esperado}" 2 -1 esperado)
  string(LENGTH "${esperado}" largo)
  while(largo LESS 8)
    string(PREPEND esperado 0)
    string(LENGTH "${esperado}" largo)
  endwhile()
  string(TOLOWER "89504e470d0a1a0a0000000d49484452${esperado}${esperado}" esperado)
  if(NOT cabecera STREQUAL esperado)
    message(FATAL_ERROR "${icono} is not a ${lado}x${lado} PNG image (starts ${cabecera})")
  endif()
endforeach()
message(STATUS "installed and checked in ${DESTINO}")
