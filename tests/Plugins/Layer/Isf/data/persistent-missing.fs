/*{ "PASSES": [ { "TARGET": "buffer" } ], "PERSISTENT_BUFFERS": ["other"] }*/
