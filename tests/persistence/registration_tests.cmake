# Tests of the saved-registration document, the live window facts and the identity proof.
# Included from tests/CMakeLists.txt, so paths are spelled from this file's folder.
pivora_add_test(NAME saved_registrations_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/saved_registrations_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/saved_registrations_json_test.cpp
  LIBS pivora_persistence
  LABELS core)

pivora_add_test(NAME identity_proof_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/cgwindow_fact_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/restore_environment_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/registration_matcher_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/registration_matcher_prove_test.cpp
  LIBS pivora_persistence pivora_desktop_sim
  LABELS core)
