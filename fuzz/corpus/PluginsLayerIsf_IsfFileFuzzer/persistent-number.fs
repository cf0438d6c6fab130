/*{ "PASSES": [ { "TARGET": "buffer" } ], "PERSISTENT_BUFFERS": 3 }*/
