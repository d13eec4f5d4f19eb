# Run by `cmake --install`: the manual pages and the users' README, with
# the version and the paths of this installation filled in (the prefix is
# known only now), compressed as Debian's policy asks (gzip -9n: no name or
# time stamp). They are made in a temporary folder of their own, removed
# afterwards, so that an install as root leaves nothing in the build tree.
# The install rule sets ZCUBE_PAGES, ZCUBE_README, ZCUBE_GZIP,
# ZCUBE_{DATA,MAN,DOC,BIN,GAMES}_SUBDIR and PROJECT_VERSION.
cmake_policy(VERSION 3.25)
foreach(name DATA MAN DOC BIN GAMES)
  if(IS_ABSOLUTE "${ZCUBE_${name}_SUBDIR}")
    set(${name}_dir "${ZCUBE_${name}_SUBDIR}")
  else()
    set(${name}_dir "${CMAKE_INSTALL_PREFIX}/${ZCUBE_${name}_SUBDIR}")
  endif()
endforeach()
set(ZCUBE_DATADIR "${DATA_dir}/zcube")
set(ZCUBE_MAN_DIR "${MAN_dir}")
set(ZCUBE_BIN_DIR "${BIN_dir}")
set(ZCUBE_GAMES_DIR "${GAMES_dir}")

execute_process(COMMAND mktemp -d -t zcube-manual.XXXXXXXX
                OUTPUT_VARIABLE staging OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed)
if(failed OR NOT IS_DIRECTORY "${staging}")
  message(FATAL_ERROR "mktemp could not make a folder for the manual pages")
endif()
foreach(source ${ZCUBE_PAGES} "${ZCUBE_README}")
  get_filename_component(page "${source}" NAME_WLE)
  string(REGEX REPLACE ".*\\." "" section "${page}")
  set(destination "${MAN_dir}/man${section}")
  if(source STREQUAL ZCUBE_README)
    set(destination "${DOC_dir}")
  endif()
  configure_file("${source}" "${staging}/${page}" @ONLY)
  execute_process(COMMAND "${ZCUBE_GZIP}" -9n "${page}"
                  WORKING_DIRECTORY "${staging}" RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE_RECURSE "${staging}")
    message(FATAL_ERROR "gzip could not compress ${page}")
  endif()
  file(INSTALL "${staging}/${page}.gz" DESTINATION "${destination}"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
file(REMOVE_RECURSE "${staging}")
