# The hardening Debian builds its packages with, as dpkg-buildflags gives
# it with every feature on (hardening=+all): stack protector, stack-clash
# and control-flow protection where the compiler has them, format checks,
# checked string and memory calls, relocations read-only and bound at
# start, a position-independent program. Only those flags are taken: the
# optimisation and debugging flags are the build type's, and -Wdate-time
# would refuse the build stamp that the start-up text shows on purpose.
# Without dpkg-buildflags, the ones it gives on Debian 12 are taken.
# Windows' own hardening is set where zcube.exe is built (platform/windows/).
# None of them changes what the program computes. _FORTIFY_SOURCE needs an
# optimised build; the sanitizers bring their own checks; the WebAssembly
# and Windows builds have their own linkers.
set(ZCUBE_HARDENING_FLAGS)
if(NOT ZCUBE_SANITIZE AND NOT EMSCRIPTEN AND NOT WIN32)
  include(CheckCXXCompilerFlag)
  include(CheckPIESupported)
  set(hardening_compile)
  set(hardening_link)
  set(hardening_pattern "^-(fstack-protector|fstack-clash-protection|"
      "fcf-protection|mbranch-protection=|Wformat|Werror=format|"
      "[DU]_FORTIFY_SOURCE)")
  string(CONCAT hardening_pattern ${hardening_pattern})
  find_program(ZCUBE_DPKG_BUILDFLAGS dpkg-buildflags)
  if(ZCUBE_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${ZCUBE_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
      endif()
      separate_arguments(flags UNIX_COMMAND "${flags}")
      foreach(flag ${flags})
        if(flag MATCHES "${hardening_pattern}")
          list(APPEND hardening_compile ${flag})
        elseif(flag MATCHES "^-Wl,-z,(relro|now)$")
          list(APPEND hardening_link ${flag})
        endif()
      endforeach()
    endforeach()
  else()
    set(hardening_compile -fstack-protector-strong -Wformat
        -Werror=format-security -D_FORTIFY_SOURCE=2)
    set(hardening_link -Wl,-z,relro -Wl,-z,now)
  endif()
  # What an older dpkg leaves to the compiler: stack-clash and control-flow
  # protection (x86 only), and binding at start.
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "ZCUBE_HAS${flag}" known)
    if(NOT flag IN_LIST hardening_compile)
      check_cxx_compiler_flag(${flag} ${known})
      if(${known})
        list(APPEND hardening_compile ${flag})
      endif()
    endif()
  endforeach()
  if(NOT "-Wl,-z,now" IN_LIST hardening_link)
    list(APPEND hardening_link -Wl,-z,now)
  endif()
  # A definition the compiler makes itself goes first, so that this level
  # holds.
  if(hardening_compile MATCHES "-D_FORTIFY_SOURCE")
    list(PREPEND hardening_compile -U_FORTIFY_SOURCE)
  endif()
  foreach(flag ${hardening_compile})
    if(flag MATCHES "_FORTIFY_SOURCE")
      add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
    else()
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(${hardening_link})
  # Most compilers make position-independent programs already; this says
  # so where they do not.
  check_pie_supported(LANGUAGES CXX)
  if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    add_compile_options(${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    add_link_options(${CMAKE_CXX_LINK_OPTIONS_PIE})
  endif()
  set(ZCUBE_HARDENING_FLAGS ${hardening_compile} ${hardening_link})
  list(JOIN ZCUBE_HARDENING_FLAGS " " shown)
  message(STATUS "Hardening: ${shown}")
endif()
