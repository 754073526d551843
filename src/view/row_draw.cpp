// A shown row: fetched with tabs expanded, cut into runs of one code page, drawn in pieces.
