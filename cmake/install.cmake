# Installing: the programs, their manual pages, the README, NEWS and LICENSE,
# the example images and patch control files (cmake --install BUILD [--prefix
# DIR]); and the static linking of the programs.
include(GNUInstallDirs)
include(CheckLinkerFlag)

if(PARMPATCH_MANPAGES)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../man ${CMAKE_BINARY_DIR}/man)
endif()

# The Debian package leaves LICENSE out: its copyright file holds the licence.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../README.md
              ${CMAKE_CURRENT_LIST_DIR}/../NEWS
              ${CMAKE_CURRENT_LIST_DIR}/../LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../examples/KX122I.BIN
              ${CMAKE_CURRENT_LIST_DIR}/../examples/NODE122I.TXT
              ${CMAKE_CURRENT_LIST_DIR}/../examples/KX122E.BIN
              ${CMAKE_CURRENT_LIST_DIR}/../examples/NODE122E.TXT
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The bash completion of parmpatch, where bash-completion looks for it: its
# completionsdir, taken relative to the data directory under the install
# prefix (/usr/share/bash-completion/completions for the Debian package),
# loaded when parmpatch is first completed.
set(PARMPATCH_COMPLETIONS_DIR "" CACHE PATH
    "Where the bash completion goes (empty: bash-completion's completionsdir)")
set(completions_dir "${PARMPATCH_COMPLETIONS_DIR}")
if(completions_dir STREQUAL "")
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    execute_process(
      COMMAND ${PKG_CONFIG_EXECUTABLE} --define-variable=datadir=${CMAKE_INSTALL_DATADIR}
              --variable=completionsdir bash-completion
      OUTPUT_VARIABLE completions_dir OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE pkg_config_failed ERROR_QUIET)
    if(pkg_config_failed)
      set(completions_dir "")
    endif()
  endif()
  if(completions_dir STREQUAL "")
    set(completions_dir ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  endif()
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../command/parmpatch.bash
        DESTINATION ${completions_dir} RENAME parmpatch)

if(PARMPATCH_STATIC AND WIN32)
  # Windows: no libstdc++, libgcc or winpthread DLL beside the programs.
  set(PARMPATCH_STATIC_FLAG -static)
elseif(PARMPATCH_STATIC)
  # A static PIE keeps address space randomisation.
  check_linker_flag(CXX -static-pie PARMPATCH_HAS_STATIC_PIE)
  if(PARMPATCH_HAS_STATIC_PIE)
    set(PARMPATCH_STATIC_FLAG -static-pie)
  else()
    set(PARMPATCH_STATIC_FLAG -static)
  endif()
endif()

set(PARMPATCH_PROGRAMS parmpatch-i parmpatch-e parmpatch parmdump)
foreach(program ${PARMPATCH_PROGRAMS})
  if(PARMPATCH_STATIC)
    target_link_options(${program} PRIVATE ${PARMPATCH_STATIC_FLAG})
  endif()
endforeach()
install(TARGETS ${PARMPATCH_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(PARMPATCH_STATIC AND PARMPATCH_TESTS)
  foreach(program parmpatch-i parmpatch-e)
    add_test(NAME static.${program}_runs_without_libraries
             COMMAND sh ${PROJECT_SOURCE_DIR}/tests/packaging/static_program.sh
                     $<TARGET_FILE:${program}> ${PROJECT_SOURCE_DIR}/examples)
    set_tests_properties(static.${program}_runs_without_libraries PROPERTIES SKIP_RETURN_CODE 77)
  endforeach()
endif()
