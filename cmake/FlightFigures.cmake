# cmake -DKESTREL=<program> -DOUT=<file> -DDATA=<folder> -P FlightFigures.cmake
# Flies the fleet's flight test headless and writes its figures to OUT (the plane pages read them). A
# check the test fails is reported as a warning, not an error: the figures are still what the
# aeroplanes fly, and the test runs (ctest, scripts/test.sh) are where a failed check fails. A run
# that writes no figures at all stops the build.
file(REMOVE ${OUT}.new)
execute_process(
  COMMAND ${KESTREL} --headless --flight-test all --figures ${OUT}.new --data-dir ${DATA}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT EXISTS ${OUT}.new)
  message(FATAL_ERROR "flight figures: ${KESTREL} --flight-test all wrote no ${OUT} (exit ${rc}):\n${err}")
endif()
if(NOT rc EQUAL 0)
  message(WARNING "flight figures: the fleet's flight test failed a check (exit ${rc}); its figures are written all the same:\n${out}")
endif()
file(RENAME ${OUT}.new ${OUT})
