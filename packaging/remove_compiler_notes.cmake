# Run by cpack on the staged files before it packs them. strip keeps the .comment section, where every object
# linked into a program (ours, the C library's start files, libstdc++'s) names the compiler that made it; it says
# nothing a user of the package needs, so it goes, as Debian's own packaging tools remove it.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_QUORVEL_OBJCOPY}" --remove-section=.comment "${program}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
