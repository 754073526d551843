// The reader thread: reads the file block by block beside the window, indexes
// the lines of each block and rests between blocks at the pace it is given.
