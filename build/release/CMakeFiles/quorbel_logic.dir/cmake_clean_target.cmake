file(REMOVE_RECURSE
  "libquorbel_logic.a"
)
