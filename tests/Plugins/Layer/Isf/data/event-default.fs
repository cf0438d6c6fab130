/*{ "INPUTS": [ { "NAME": "go", "TYPE": "event", "DEFAULT": true } ] }*/
