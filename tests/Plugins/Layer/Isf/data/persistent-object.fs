/*{ "PASSES": [ { "TARGET": "buffer" } ], "PERSISTENT_BUFFERS": { "buffer": {} } }*/
