# Runs make_screenshots.sh into a folder of its own and checks the pictures:
# cmake -DSCRIPT=... -DBUILD=... -DOUT=... -DMNIST=... -P check_screenshots.cmake
file(REMOVE_RECURSE "${OUT}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QUORBEL_MNIST_DIR=${MNIST} bash ${SCRIPT} ${BUILD} ${OUT}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_screenshots.sh failed (${result})")
endif()
foreach(name window-start window-viewer window-finished window-runs)
  if(NOT EXISTS "${OUT}/${name}.png")
    message(FATAL_ERROR "no ${OUT}/${name}.png")
  endif()
  file(READ "${OUT}/${name}.png" signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${OUT}/${name}.png is not a PNG file")
  endif()
endforeach()
