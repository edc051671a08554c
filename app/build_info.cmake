# Run at every build (cmake -P): writes OUTPUT from TEMPLATE with the version
# `git describe` gives now, so a commit or an edit shows in the next build
# without a new configure. The file is rewritten only when its text changes,
# so an unchanged tree recompiles nothing.
#   -DSOURCE_DIR= -DGIT= -DPROJECT_VERSION= -DCOMPILER= -DBUILD_TYPE= -DCXX_FLAGS= -DTEMPLATE= -DOUTPUT=
set(QUORBEL_VERSION "")
if(GIT AND EXISTS ${SOURCE_DIR}/.git)  # not the version of some repository the sources lie in
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} describe --always --dirty
                  OUTPUT_VARIABLE QUORBEL_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(QUORBEL_VERSION "")
  endif()
endif()
if(QUORBEL_VERSION STREQUAL "")
  set(QUORBEL_VERSION ${PROJECT_VERSION})
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
