# The slot manager and its snapshot. Included from the top level, so paths are spelled
# from this file's folder.
add_library(pivora_slot_engine STATIC
  ${CMAKE_CURRENT_LIST_DIR}/model_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quoted_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slot_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slot_manager_liveness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slot_manager_publish.cpp)
target_include_directories(pivora_slot_engine PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(pivora_slot_engine PUBLIC
  pivora_desktop pivora_display pivora_log pivora_persistence pivora_platform)
