# Run by `cmake --install`: zcube.conf as installed beside ZCUBE.COM. The
# build tree's settings mount "." and work only when DOSBox is started in
# their folder; the installed ones mount the folder they are installed in,
# whose name is known only now, so `dosbox -conf .../zcube.conf` works from
# any folder. The install rule sets ZCUBE_CONF (the build tree's settings)
# and ZCUBE_DATA_SUBDIR.
cmake_policy(VERSION 3.25)
if(IS_ABSOLUTE "${ZCUBE_DATA_SUBDIR}")
  set(folder "${ZCUBE_DATA_SUBDIR}/zcube")
else()
  set(folder "${CMAKE_INSTALL_PREFIX}/${ZCUBE_DATA_SUBDIR}/zcube")
endif()

# The name goes into DOSBox's startup batch file between double quotes,
# which keep its blanks and stop > < | from redirecting; a % would start a
# batch variable, so it is doubled. A double quote cannot be written there
# at all, nor, safely, anything but printable ASCII; and DOS hands MOUNT at
# most 126 characters of command line.
if(NOT folder MATCHES "^[ -~]*$" OR folder MATCHES "\"")
  message(FATAL_ERROR "zcube.conf: DOSBox cannot mount ${folder}: its name "
                      "holds a double quote or a character that is not "
                      "printable ASCII")
endif()
string(LENGTH "${folder}" length)
if(length GREATER 100)
  message(FATAL_ERROR "zcube.conf: DOSBox cannot mount ${folder}: DOS "
                      "passes MOUNT only 126 characters, so the name may "
                      "have at most 100")
endif()
string(REPLACE "%" "%%" quoted "${folder}")

file(READ "${ZCUBE_CONF}" conf)
set(header [[
# DOSBox 0.74 settings that show ZCUBE.COM as on the PC it was made for,
# installed beside it:
#
#   dosbox -conf <folder>/zcube.conf
#
# from any folder: DOSBox mounts <folder> as drive C:, runs ZCUBE and
# closes when ZCUBE ends.

]])
string(REPLACE "<folder>" "${folder}" header "${header}")
string(REGEX REPLACE "^.*\n\n(\\[sdl\\])" "${header}\\1" installed "${conf}")
string(REPLACE "mount c . > nul" "mount c \"${quoted}\" > nul" installed
       "${installed}")
string(REGEX REPLACE "echo ZCUBE.COM is not [^\n]*\necho [^\n]*\n"
       "echo ZCUBE.COM is not in the folder zcube.conf names.\n"
       installed "${installed}")
if(NOT installed MATCHES "\nmount c \"" OR
   NOT installed MATCHES "^# DOSBox 0.74 settings" OR
   NOT installed MATCHES "zcube.conf names")
  message(FATAL_ERROR "zcube.conf: ${ZCUBE_CONF} no longer has the lines "
                      "install_conf.cmake rewrites")
endif()

execute_process(COMMAND mktemp -d -t zcube-conf.XXXXXXXX
                OUTPUT_VARIABLE staging OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed)
if(failed OR NOT IS_DIRECTORY "${staging}")
  message(FATAL_ERROR "mktemp could not make a folder for zcube.conf")
endif()
file(WRITE "${staging}/zcube.conf" "${installed}")
file(INSTALL "${staging}/zcube.conf" DESTINATION "${folder}"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(REMOVE_RECURSE "${staging}")
