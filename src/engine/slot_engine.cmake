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

# Registration and placement, and the user's membership edits.
target_sources(pivora_slot_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/layout_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/placement_warning.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slot_manager_membership.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slot_manager_registration.cpp)

# Switching and its verification.
target_sources(pivora_slot_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/slot_manager_front_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slot_manager_switching.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slot_manager_verification.cpp
  ${CMAKE_CURRENT_LIST_DIR}/switch_support.cpp)
