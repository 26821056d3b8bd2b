#pragma once

class HttpClient;
class MemTable;

// The small pictures of listed goods: for each row with a server file name (by_filename)
// the small copy "s_" + name is read and put into the row's picfile. Nothing is asked when
// the rows have no picfile column (no picture column in the settings) or no by_filename,
// and a row whose picture fails stays without one. Worker thread, on rows no grid shows yet.
void LoadGoodsThumbnails(MemTable &rows, HttpClient &client);
