/*{ "INPUTS": [ { "NAME": "l", "TYPE": "long", "VALUES": [1, 2], "LABELS": ["a"] } ] }*/
