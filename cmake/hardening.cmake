# Debian's hardening: the flags that dpkg-buildflags adds for hardening=+all (fortified libc
# calls, the stack protector, format checks, read-only relocations, immediate binding), found
# as what it gives with them less what it gives without, so that they follow dpkg's own choice
# and none of its other flags (-O2, -g) come along. PIE is set apart (CMAKE_POSITION_INDEPENDENT_CODE).
find_program(MARROWSCOPE_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT MARROWSCOPE_DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags was not found: no hardening flags (install dpkg-dev)")
  return()
endif()

# The flags of dpkg-buildflags' NAME (CFLAGS, LDFLAGS, ...) that hardening adds, into OUT.
function(marrowscope_hardening_flags name out)
  foreach(setting -all +all)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=${setting}
                            ${MARROWSCOPE_DPKG_BUILDFLAGS} --get ${name}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${name} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(flags${setting} ${flags})
  endforeach()
  if(flags-all)
    list(REMOVE_ITEM flags+all ${flags-all})
  endif()
  set(${out} ${flags+all} PARENT_SCOPE)
endfunction()

marrowscope_hardening_flags(CPPFLAGS cppflags)
marrowscope_hardening_flags(CFLAGS cflags)
marrowscope_hardening_flags(CXXFLAGS cxxflags)
marrowscope_hardening_flags(LDFLAGS ldflags)
message(STATUS "Hardening: ${cppflags} ${cxxflags} ${ldflags}")
# _FORTIFY_SOURCE needs the optimiser: a Debug build goes without it, as dpkg's noopt does.
foreach(flag ${cppflags})
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
endforeach()
foreach(flag ${cflags})
  add_compile_options($<$<COMPILE_LANGUAGE:C>:${flag}>)
endforeach()
foreach(flag ${cxxflags})
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()
add_link_options(${ldflags})
