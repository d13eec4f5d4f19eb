# Run by `cmake --install` at its start (ZCUBE_FOLDERS_STEP "begin") and at
# its end ("end"). CMake makes the folders of an install with the umask, so
# under a umask such as 077 other users could not open them, whatever
# CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS says. At the start the
# folders the install is going to use that are not there yet are noted;
# at the end those, and only those, are given mode 0755. Folders that were
# there already keep their modes. The install rule sets ZCUBE_FOLDERS (the
# installed folders, relative to the prefix unless absolute).
cmake_policy(VERSION 3.25)
if(ZCUBE_FOLDERS_STEP STREQUAL "begin")
  set(ZCUBE_MADE_FOLDERS)
  foreach(folder ${ZCUBE_FOLDERS})
    if(NOT IS_ABSOLUTE "${folder}")
      set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
    endif()
    set(folder "$ENV{DESTDIR}${folder}")
    while(NOT EXISTS "${folder}")
      list(APPEND ZCUBE_MADE_FOLDERS "${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES ZCUBE_MADE_FOLDERS)
else()
  foreach(folder ${ZCUBE_MADE_FOLDERS})
    if(IS_DIRECTORY "${folder}")
      file(CHMOD "${folder}" DIRECTORY_PERMISSIONS
           OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
           WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
endif()
