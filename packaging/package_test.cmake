# Builds the .deb, checks that it depends on runtime packages only and holds the game,
# then unpacks it into a scratch root and plays the game from there.
#   cmake -DBUILD_DIR=... -DOUT=... -DCPACK=... -DDPKG_DEB=... -P package_test.cmake

function(fail why)
  message(FATAL_ERROR "package test: ${why}")
endfunction()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${CPACK} -G DEB -B ${OUT} --config ${BUILD_DIR}/CPackConfig.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB deb ${OUT}/fieldhaul_*.deb)
if(NOT rc EQUAL 0 OR NOT deb)
  fail("cpack -G DEB failed (${rc}):\n${out}\n${err}")
endif()

execute_process(COMMAND ${DPKG_DEB} -f ${deb} Depends OUTPUT_VARIABLE depends RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  fail("dpkg-deb cannot read ${deb}")
endif()
foreach(p libsdl2-2.0-0 libbullet libsqlite3-0 libfontconfig1 libstdc\\+\\+6 libgl1 libegl1 libgl1-mesa-dri
          fonts-dejavu-core)
  if(NOT depends MATCHES "(^|, )${p}")
    fail("Depends lacks ${p}: ${depends}")
  endif()
endforeach()
if(depends MATCHES "-dev( |,|$)")
  fail("Depends names a development package: ${depends}")
endif()

execute_process(COMMAND ${DPKG_DEB} -c ${deb} OUTPUT_VARIABLE listing)
foreach(f ./usr/bin/fieldhaul ./usr/bin/fieldhaul-validate ./usr/share/fieldhaul/scenes/build.json
          ./usr/share/applications/com.fieldhaul.game.desktop ./usr/share/man/man6/fieldhaul.6)
  string(FIND "${listing}" " ${f}\n" at)
  if(at EQUAL -1)
    fail("the package lacks ${f}")
  endif()
endforeach()
if(listing MATCHES "/(test_|bench_)[a-z_]+\n" OR listing MATCHES "fieldhaul-make-icons")
  fail("the package holds build or test programs")
endif()

set(root ${OUT}/root)
execute_process(COMMAND ${DPKG_DEB} -x ${deb} ${root} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  fail("dpkg-deb -x failed")
endif()
unset(ENV{FIELDHAUL_CONTENT})
set(ENV{XDG_STATE_HOME} ${OUT}/state)
set(ENV{XDG_DATA_HOME} ${OUT}/data)
execute_process(COMMAND ${root}/usr/bin/fieldhaul --headless --scene mainmenu --frames 30
                WORKING_DIRECTORY ${OUT} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${err}" "content: \"${root}/usr/share/fieldhaul\"" at)
if(NOT rc EQUAL 0 OR at EQUAL -1)
  fail("the packaged game exited ${rc} or read other content:\n${out}\n${err}")
endif()
file(REMOVE_RECURSE ${OUT})
