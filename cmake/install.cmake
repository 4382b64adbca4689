# What an install and a package hold: the program, its manual page, the
# README, the licence, the bundled example, the plot script and the recipes
# for many listings. On Linux in
# the usual tree (bin/, share/man/man1/, share/doc/corvel/); on Windows all
# beside corvel.exe, as a user unpacking a .zip expects.
include(GNUInstallDirs)
if(WIN32)
  set(CORVEL_BIN_DIR .)
  set(CORVEL_DOC_DIR .)
  set(CORVEL_TOOL_DIR .)
else()
  set(CORVEL_BIN_DIR ${CMAKE_INSTALL_BINDIR})
  set(CORVEL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/corvel)
  set(CORVEL_TOOL_DIR ${CMAKE_INSTALL_DATADIR}/corvel)
  install(FILES man/corvel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(TARGETS corvel make_listing RUNTIME DESTINATION ${CORVEL_BIN_DIR})
install(FILES README.md LICENSE DESTINATION ${CORVEL_DOC_DIR})
install(FILES docs/example_histories.png DESTINATION ${CORVEL_DOC_DIR}/docs)
install(FILES examples/bridge.lis examples/answers.txt DESTINATION ${CORVEL_DOC_DIR}/example)
install(DIRECTORY examples/expected DESTINATION ${CORVEL_DOC_DIR}/example)
install(PROGRAMS tools/plot_histories.py DESTINATION ${CORVEL_TOOL_DIR})
# The recipes for many listings: beside corvel.exe on Windows.
if(WIN32)
  install(FILES examples/batch/run_all.bat DESTINATION .)
else()
  install(PROGRAMS examples/batch/run_one.sh examples/batch/run_xargs.sh examples/batch/run_parallel.sh
                   examples/batch/slurm_submit.sh examples/batch/slurm_task.sh
          DESTINATION ${CORVEL_TOOL_DIR}/batch)
  install(FILES examples/batch/batch_common.sh DESTINATION ${CORVEL_TOOL_DIR}/batch)
endif()

set(CPACK_PACKAGE_NAME corvel)
set(CPACK_PACKAGE_VENDOR "the corvel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bar stress time histories from a transient analysis listing")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CORVEL_PACKAGE_SYSTEM windows-x86_64)
  set(CORVEL_PACKAGE_EXTENSION zip)
else()
  set(CPACK_GENERATOR TGZ)
  set(CORVEL_PACKAGE_SYSTEM linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CORVEL_PACKAGE_EXTENSION tar.gz)
endif()
set(CPACK_PACKAGE_FILE_NAME corvel-${PROJECT_VERSION}-${CORVEL_PACKAGE_SYSTEM})
set(CORVEL_PACKAGE ${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.${CORVEL_PACKAGE_EXTENSION})
include(CPack)
