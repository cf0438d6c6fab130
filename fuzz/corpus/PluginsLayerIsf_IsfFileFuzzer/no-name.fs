/*{ "INPUTS": [ { "TYPE": "float" } ] }*/
