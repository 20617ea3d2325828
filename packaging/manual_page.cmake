# quorvel_add_manual_page(TARGET SUMMARY): the program's manual page in section 1, made at build time by help2man
# from what the program answers to --help and --version, and installed compressed under share/man/man1. SUMMARY is
# the line the page's NAME gives after the program's name ("TARGET - SUMMARY"), as whatis and apropos show it.
include(GNUInstallDirs)
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)

function(quorvel_add_manual_page target summary)
  set(page "${CMAKE_CURRENT_BINARY_DIR}/${target}.1")
  # The page's date is SOURCE_DATE_EPOCH, which the build hands every command; help2man keeps the help's Chinese
  # only in a UTF-8 locale; gzip -n leaves out the name and time of the uncompressed file.
  add_custom_command(
    OUTPUT "${page}.gz"
    COMMAND "${HELP2MAN}" --locale=C.UTF-8 --no-info "--name=${summary}" "--output=${page}" "$<TARGET_FILE:${target}>"
    COMMAND "${GZIP}" -9nf "${page}"
    DEPENDS ${target}
    COMMENT "Writing the manual page ${target}(1)"
    VERBATIM)
  add_custom_target(${target}_manual_page ALL DEPENDS "${page}.gz")
  install(FILES "${page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endfunction()
