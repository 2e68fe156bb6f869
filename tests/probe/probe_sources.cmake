# The probe's sources, for the tests' build and the benchmark's alike.
set(QF_PROBE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/folder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hold_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hold_mutex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/links.cpp
    ${CMAKE_CURRENT_LIST_DIR}/list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/messages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/probe_output.cpp
    ${CMAKE_CURRENT_LIST_DIR}/registry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/registry_cache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/registry_snapshot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/serve.cpp
    ${CMAKE_CURRENT_LIST_DIR}/short_path.cpp
    ${CMAKE_CURRENT_LIST_DIR}/station.cpp
    ${CMAKE_CURRENT_LIST_DIR}/version_info.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window.cpp)
