# The shell's pieces outside the program's entry: the login item (no Qt), the overlay panel
# that the display flash and the switch highlight share, and the Qt pieces of the shell.
# Included from src/app/CMakeLists.txt; paths are spelled from this file's folder.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PIVORA_APP_XCB REQUIRED IMPORTED_TARGET xcb)

add_library(pivora_login_item STATIC
  ${CMAKE_CURRENT_LIST_DIR}/desktop_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/login_item.cpp)
target_include_directories(pivora_login_item PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(pivora_login_item PUBLIC pivora_log PRIVATE pivora_app_info pivora_xdg)

# The compositor check talks to Qt's X connection, the only xcb use outside the backend.
add_library(pivora_overlay_panel STATIC
  ${CMAKE_CURRENT_LIST_DIR}/compositor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overlay_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overlay_panel.cpp)
set_target_properties(pivora_overlay_panel PROPERTIES AUTOMOC ON)
# As in the settings window: Qt's keyword macros clash with engine names such as
# SlotSnapshot::slots.
target_compile_definitions(pivora_overlay_panel PUBLIC QT_NO_KEYWORDS)
target_include_directories(pivora_overlay_panel PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(pivora_overlay_panel
  PUBLIC Qt6::Widgets pivora_desktop
  PRIVATE pivora_engine PkgConfig::PIVORA_APP_XCB)

add_library(pivora_app_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/menu_bar_icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_bar_icon.qrc
  ${CMAKE_CURRENT_LIST_DIR}/monitor_flash.cpp)
set_target_properties(pivora_app_ui PROPERTIES AUTORCC ON)
target_include_directories(pivora_app_ui PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(pivora_app_ui PUBLIC Qt6::Widgets pivora_desktop pivora_login_item pivora_overlay_panel)
