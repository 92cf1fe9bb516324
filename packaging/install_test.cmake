# Installs the build into a fresh prefix and plays the installed game from a folder
# that has nothing of the source tree, as a player's machine would.
#   cmake -DBUILD_DIR=... -DPREFIX=... [-DDESKTOP_VALIDATE=...] [-DAPPSTREAM=...] -P install_test.cmake

function(fail why)
  message(FATAL_ERROR "install test: ${why}")
endfunction()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("cmake --install failed (${rc}): ${err}")
endif()

set(app_id com.fieldhaul.game)
foreach(f bin/fieldhaul bin/fieldhaul-validate share/fieldhaul/scenes/build.json share/fieldhaul/scenes/mainmenu.json
          share/fieldhaul/assets/common.json share/applications/${app_id}.desktop share/metainfo/${app_id}.metainfo.xml
          share/icons/hicolor/16x16/apps/${app_id}.png share/icons/hicolor/48x48/apps/${app_id}.png
          share/icons/hicolor/256x256/apps/${app_id}.png share/man/man6/fieldhaul.6
          share/man/man1/fieldhaul-validate.1 share/doc/fieldhaul/LICENSE)
  if(NOT EXISTS ${PREFIX}/${f})
    fail("${f} was not installed")
  endif()
endforeach()
file(GLOB stray ${PREFIX}/bin/test_* ${PREFIX}/bin/bench_* ${PREFIX}/bin/fieldhaul-make-icons)
if(stray)
  fail("build tools installed: ${stray}")
endif()

# Elsewhere: no content folder, no source tree nearby; only the installed files count.
set(elsewhere ${PREFIX}/elsewhere)
file(MAKE_DIRECTORY ${elsewhere})
unset(ENV{FIELDHAUL_CONTENT})
set(ENV{XDG_STATE_HOME} ${PREFIX}/state)
set(ENV{XDG_DATA_HOME} ${PREFIX}/data)
execute_process(COMMAND ${PREFIX}/bin/fieldhaul --headless --scene mainmenu --frames 30
                WORKING_DIRECTORY ${elsewhere} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("the installed game exited ${rc}:\n${out}\n${err}")
endif()
string(FIND "${err}" "content: \"${PREFIX}/share/fieldhaul\"" at)
if(at EQUAL -1)
  fail("the installed game did not read the installed content:\n${err}")
endif()
file(GLOB logs ${PREFIX}/state/fieldhaul/fieldhaul-*.log)
list(LENGTH logs n)
if(NOT n EQUAL 1)
  fail("expected one run log under \$XDG_STATE_HOME/fieldhaul, found ${n}")
endif()

execute_process(COMMAND ${PREFIX}/bin/fieldhaul-validate WORKING_DIRECTORY ${elsewhere}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err MATCHES "0 faults")
  fail("the installed validator on the installed content exited ${rc}:\n${out}\n${err}")
endif()
foreach(program fieldhaul fieldhaul-validate)
  execute_process(COMMAND ${PREFIX}/bin/${program} --version RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^${program} [0-9]+\\.[0-9]+\\.[0-9]+")
    fail("${program} --version gave \"${out}\" (${rc})")
  endif()
endforeach()

if(DESKTOP_VALIDATE)
  execute_process(COMMAND ${DESKTOP_VALIDATE} ${PREFIX}/share/applications/${app_id}.desktop
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR out OR err)
    fail("desktop-file-validate:\n${out}${err}")
  endif()
endif()
if(APPSTREAM)
  execute_process(COMMAND ${APPSTREAM} validate --no-net ${PREFIX}/share/metainfo/${app_id}.metainfo.xml
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("appstreamcli validate:\n${out}${err}")
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
