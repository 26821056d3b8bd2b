#pragma once

class HttpClient;
class MemTable;

// Reads the defaults of new bills into the session, one request after the other on the
// calling thread: the first default entry of five dictionaries, then the one supervisor,
// accountant and collector among the active staff (the collector falls back to the
// operator himself). The first failed request ends it silently; the defaults not yet read
// keep their values.
void LoadBillDefaults(HttpClient &client, MemTable &table);
