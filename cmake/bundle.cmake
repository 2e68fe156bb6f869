# qf_add_bundle(TARGET CABINET): the bundle executable TARGET, carrying the
# cabinet CABINET (made by scripts/lib/bundle.sh) as its RCDATA resource. The
# cabinet may be the output of a custom command of the calling folder.
function(qf_add_bundle target cabinet)
    set(QF_BUNDLE_CABINET ${cabinet})
    set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}-cabinet.rc)
    configure_file(${PROJECT_SOURCE_DIR}/resources/quillfern-bundle-cabinet.rc.in ${resource} @ONLY)
    set_source_files_properties(${resource} PROPERTIES OBJECT_DEPENDS ${cabinet})
    # Listed as a source too, so that a cabinet made by a custom command is
    # made before the resource is compiled.
    add_executable(${target} WIN32 ${PROJECT_SOURCE_DIR}/resources/quillfern-bundle.rc ${resource}
        ${cabinet})
    target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} PRIVATE qf_bundle_win32)
    target_link_options(${target} PRIVATE ${QF_PRODUCT_LINK_OPTIONS})
endfunction()
