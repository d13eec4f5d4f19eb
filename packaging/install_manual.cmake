# Run by `cmake --install`: the manual pages, with the version and the
# paths of this installation filled in (the prefix is known only now),
# compressed as Debian's policy asks (gzip -9n: no name or time stamp).
# The install rule sets ZCUBE_PAGES, ZCUBE_GZIP, ZCUBE_STAGING,
# ZCUBE_DATA_SUBDIR, ZCUBE_MAN_SUBDIR and PROJECT_VERSION.
foreach(name DATA MAN)
  if(IS_ABSOLUTE "${ZCUBE_${name}_SUBDIR}")
    set(${name}_dir "${ZCUBE_${name}_SUBDIR}")
  else()
    set(${name}_dir "${CMAKE_INSTALL_PREFIX}/${ZCUBE_${name}_SUBDIR}")
  endif()
endforeach()
set(ZCUBE_DATADIR "${DATA_dir}/zcube")

# A folder of this installation's own, so that installs side by side into
# other places do not meet.
string(MD5 key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(staging "${ZCUBE_STAGING}/${key}")
foreach(source ${ZCUBE_PAGES})
  get_filename_component(page "${source}" NAME_WLE)
  string(REGEX REPLACE ".*\\." "" section "${page}")
  configure_file("${source}" "${staging}/${page}" @ONLY)
  file(REMOVE "${staging}/${page}.gz")
  execute_process(COMMAND "${ZCUBE_GZIP}" -9n "${page}"
                  WORKING_DIRECTORY "${staging}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${page}")
  endif()
  file(INSTALL "${staging}/${page}.gz" DESTINATION "${MAN_dir}/man${section}"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
file(REMOVE_RECURSE "${staging}")
