/*{ "INPUTS": [ { "NAME": "a", "TYPE": "audio" } ] }*/
