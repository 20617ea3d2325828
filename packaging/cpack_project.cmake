# Read by cpack before it packs: the package's time stamps are the commit's unless the caller names another time.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_QUORVEL_SOURCE_DATE_EPOCH}")
endif()
