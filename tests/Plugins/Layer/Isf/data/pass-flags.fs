/*{ "PASSES": [
  { "TARGET": "a", "PERSISTENT": true, "FLOAT": 1 },
  { "TARGET": "b", "PERSISTENT": false, "FLOAT": 0 },
  { "TARGET": "c", "PERSISTENT": "false", "FLOAT": "0" },
  { "TARGET": "d", "DESCRIPTION": "kept" } ] }*/
