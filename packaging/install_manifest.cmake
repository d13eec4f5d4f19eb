# Run by `cmake --install` and by cpack's install: the list of installed
# files that CMake writes into the build tree at the very end
# (install_manifest.txt) is made here beforehand, owned by the build
# tree's owner, so that an install as root (`sudo cmake --install`) writes
# into the owner's file instead of leaving one the owner can no longer
# overwrite. One that
# such an install left behind is taken away first: the owner may remove it
# from the owner's own folder. The install rule sets ZCUBE_MANIFEST.
cmake_policy(VERSION 3.25)
file(REMOVE "${ZCUBE_MANIFEST}")
file(TOUCH "${ZCUBE_MANIFEST}")
get_filename_component(tree "${ZCUBE_MANIFEST}" DIRECTORY)
# Changes nothing unless run as root.
execute_process(COMMAND chown --reference=${tree} "${ZCUBE_MANIFEST}"
                RESULT_VARIABLE ignored ERROR_QUIET)
