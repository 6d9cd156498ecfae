/* One short line of plain letters, holding no tab at all. */
ok
