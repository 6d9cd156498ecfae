/* A two-letter line without tabs, the only line here. */
ok
