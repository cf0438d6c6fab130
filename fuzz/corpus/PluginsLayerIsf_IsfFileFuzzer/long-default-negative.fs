/*{ "INPUTS": [ { "NAME": "mode", "TYPE": "long", "VALUES": [0, 10], "LABELS": ["A", "B"], "DEFAULT": -1 } ] }*/
