# Run by ctest after the discovered tests are loaded: gives the label "data"
# to every test whose name matches one of PELORVAINE_DATA_TEST_PATTERNS, in
# the test programs PELORVAINE_TEST_TARGETS. Both lists come from the
# generated file that includes this one.
foreach(target IN LISTS PELORVAINE_TEST_TARGETS)
  foreach(test IN LISTS ${target}_TESTS)
    foreach(pattern IN LISTS PELORVAINE_DATA_TEST_PATTERNS)
      if(test MATCHES "${pattern}")
        set_tests_properties("${test}" PROPERTIES LABELS data)
        break()
      endif()
    endforeach()
  endforeach()
endforeach()
