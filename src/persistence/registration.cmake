# The saved-registration document, the live window facts and the identity proof.
# Included from the top level after src/persistence, so paths are spelled from this file's folder.
find_package(nlohmann_json REQUIRED)

# The document's decoder and encoder on their own: the fuzzer builds them again with its
# instrumentation (fuzz/CMakeLists.txt). They need only nlohmann_json and headers of src/.
set(PIVORA_SAVED_REGISTRATIONS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/json_object_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/saved_registrations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/saved_registrations_json.cpp)

target_sources(pivora_persistence PRIVATE
  ${PIVORA_SAVED_REGISTRATIONS_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/cgwindow_fact.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registration_matcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registration_matcher_prove.cpp
  ${CMAKE_CURRENT_LIST_DIR}/restore_environment.cpp)
target_link_libraries(pivora_persistence PUBLIC
  nlohmann_json::nlohmann_json pivora_display pivora_log pivora_platform)
